#include "support/ContextFixture.h"
