#pragma once

namespace delivery {
class DeliveryCenter;
}

namespace app {
class LibraryModel;
}

namespace integrationsettings {

// What the delivery and cost sections read: the application's one delivery centre and its central
// library state. The application installs them once at start-up, before the settings window opens;
// tests install their own. Main thread.
struct IntegrationServices {
    delivery::DeliveryCenter* delivery = nullptr;
    app::LibraryModel* library = nullptr;

    static void install(const IntegrationServices& services);
    static const IntegrationServices& installed();
};

} // namespace integrationsettings
