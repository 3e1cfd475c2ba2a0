/*
 * Registers itself as the shell's platform for as long as it lives and writes the requests into
 * one list, so a test can compare their order too.
 */
#pragma once

#include "KeltoUI/Shell/AppShell.h"

#include <QStringList>

// Records what the shell asks of the desktop integration.
class FakeShellPlatform : public keltoui::ShellPlatform {
public:
    FakeShellPlatform() { install(this); }
    ~FakeShellPlatform() override { install(nullptr); }

    keltoui::ActivationPolicy activationPolicy() const override { return policy; }
    void setActivationPolicy(keltoui::ActivationPolicy p) override {
        // Kept so that activationPolicy() reports back what was last set.
        policy = p;
        calls << (p == keltoui::ActivationPolicy::regular ? "regular" : "accessory");
    }
    void showStatusItem(bool shown) override { calls << (shown ? "status item" : "no status item"); }
    void activate() override { calls << "activate"; }

    keltoui::ActivationPolicy policy = keltoui::ActivationPolicy::regular;
    QStringList calls;
};
