// The LC module's object: a day-study flag only, with a button on the window and no
// pages (its button does nothing).
#pragma once
#include "modules/module.h"

const CZeModule& LcModule();
