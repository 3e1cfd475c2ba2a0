/*
 * Holds one process-wide brand, made on first use; current() returns a reference to that same
 * object, so setCurrent also changes what earlier callers see through theirs.
 */
#include "Brand.h"

#include <QCoreApplication>

namespace keltoui {

namespace {
Brand& currentBrand() {
    static Brand brand{QStringLiteral("kelto"), Brand::Mark::cursor};
    return brand;
}
} // namespace

const Brand& Brand::current() {
    return currentBrand();
}

void Brand::setCurrent(Brand brand) {
    currentBrand() = std::move(brand);
}

QString BrandInfo::accessibleLabel(bool recording) {
    const QString name = Brand::current().name;
    if (!recording) return name;
    return QCoreApplication::translate("KeltoUI", "%1, Aufnahme läuft").arg(name);
}

} // namespace keltoui
