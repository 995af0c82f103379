// Fixture of scripts/test-check-boundaries.sh: every back-end call here is
// out of place, except those in comments and strings (SDL_Delay(1), glClear()).
void StrayCalls(void* L) {
    SDL_Delay(1);
    glClear(0);
    alSourcePlay(1);
    const char* names = "SDL_VIDEODRIVER lua_pushnil glClear( alGetError()";
    (void)names;
}
