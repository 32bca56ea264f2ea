#include "cardbench_fixture.h"
