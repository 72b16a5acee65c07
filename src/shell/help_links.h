#pragma once

#include <QString>

namespace larkspan::helpLinks {

// The addresses the Help tab's links open, fixed when the application is built.
QString helpPage();
QString supportContact(); // also what "Contact support…" elsewhere opens
QString privacyPolicy();

// Opens an address in the person's default handler; an address that forms no URL (or names no
// scheme) does nothing and answers false.
bool open(const QString& address);

} // namespace larkspan::helpLinks
