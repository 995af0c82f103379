// The script host may call Lua.
void HostCalls(void* L) {
    luaL_checkinteger(L, 1);
}
