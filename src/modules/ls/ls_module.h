// The LS module's object: its titles, page buttons, sheet, start page and load step.
#pragma once
#include "modules/module.h"

const CZeModule& LsModule();
