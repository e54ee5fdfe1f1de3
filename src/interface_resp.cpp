#include "interface_resp.h"
