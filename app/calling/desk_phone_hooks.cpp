#include "app/calling/desk_phone_hooks.h"

DeskPhoneHooks g_deskPhoneHooks;
