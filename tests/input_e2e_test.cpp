// The built program driven by real X input.
#include "viewer_session.h"

#include <gtest/gtest.h>
