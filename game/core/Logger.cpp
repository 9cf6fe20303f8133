#include "game/core/Logger.h"
