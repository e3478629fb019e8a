#pragma once
// A process locale whose decimal separator is a comma, for checking that
// texts crossing the host interfaces do not depend on the locale.
#include "support/test_paths.h"

namespace jsfx::test {

// Compiles a German locale (decimal comma) into `dir` and makes it the
// numeric locale; false where the locale sources are not installed.
bool use_comma_locale(const TempDir& dir);
// Back to the C numeric locale.
void use_c_locale();

}  // namespace jsfx::test
