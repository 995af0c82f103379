// A binding that reaches into the Lua state instead of taking qV_Data.
void StrayBinding(void* L) {
    lua_pushnil(L);
}
