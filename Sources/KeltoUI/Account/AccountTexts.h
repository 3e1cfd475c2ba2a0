#pragma once

#include "ZenthAccess/AccountProblem.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QString>

namespace keltoui {

// The German texts the account session shows: one per problem of the account service and of the
// device calls, and the session's own notes. Looked up through QCoreApplication::translate in
// the context "KeltoUI" with the German text as the key.
namespace AccountTexts {

QString problem(const zenthaccess::AccountProblem& problem);
QString deviceProblem(zenthaccess::ZenthDeviceProblem problem);

// Signed out here, but the service did not confirm it: this device may still be listed.
QString logoutNotConfirmed();
// The session could not be kept in the keychain (`reason`: the keychain's own text).
QString sessionNotStored(const QString& reason);
// The session could not be removed from the keychain, so the next start would find it again.
QString sessionNotRemoved(const QString& reason);
// A sign-in link that answered this device's code request signed in to another address.
QString otherAccount();
QString browserNotOpened();
QString appleNotStarted();
QString appleFailed();
// A change of the recognition region failed, whatever the reason.
QString regionNotChanged();

} // namespace AccountTexts
} // namespace keltoui
