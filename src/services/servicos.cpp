#include "services/servicos.h"
