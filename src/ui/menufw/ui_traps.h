// The host calls the framework makes itself (beside the display context). Each module
// supplies them; ui_trap_stubs.cpp holds weak stand-ins for a module that has none yet.
#pragma once

#include "bg_shared_misc.h"
#include "host_records.h"

void trap_FS_Write(const void* buffer, int len, fileHandle_t f);
int trap_FS_Delete(const char* filename);
void trap_Cvar_Register(vmCvar_t* cvar, const char* var_name, const char* value, int flags);
void trap_Cvar_Update(vmCvar_t* cvar);
void trap_Cvar_Set(const char* var_name, const char* value);
void trap_Cvar_VariableStringBuffer(const char* var_name, char* buffer, int bufsize);
float trap_Cvar_VariableValue(const char* var_name);
int trap_Milliseconds(void);
int trap_RealTime(ktime_t* qtime);
qhandle_t trap_R_RegisterShaderNoMip(const char* name);
void trap_R_RemapShader(const char* oldShader, const char* newShader, const char* timeOffset);
