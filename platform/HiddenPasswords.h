// Addresses may carry a user name and password ("http://alice:s3cret@host/").
// Every line that is printed or logged shows them as "alice:***@", so that a
// log, a terminal's scroll-back or a pasted bug report never gives the
// password away; the stored data keep it, as the run needs it.
#pragma once

#include <string>

namespace vorlin {

// The text with the password of every "scheme://user:password@" replaced
// by "***". The address ends at "/", "?", "#", white space, a quote or an
// angle bracket; text without "://" comes back unchanged.
std::string HideURLPasswords(const std::string& text);

} // namespace vorlin
