-- name=bench
-- Shared by the benchmark scenes (the staging script copies it into each):
-- the grid of 10,000 small sprites and the line that says when the first
-- frame is on screen. The LÖVE scenes of bench/peers/ lay out the same grid.
-- A scene creates its 10,000 sprites in one script call, which sanitizer
-- builds on a busy machine take longer than the default 10 s for. A game
-- cannot raise the limit itself, so whoever runs a scene there passes
-- "--script-time-limit 120" (the tests do).

public.COLUMNS, public.ROWS = 100, 100

-- Creates sprite number n of the grid under "scr_root", tinted by its place,
-- with `params` (may be empty) on top; returns its name.
function public.PlaceSprite(n, params)
    local column, row = n % public.COLUMNS, n // public.COLUMNS
    local name = "bench_" .. n
    qv.obj.Create(name, "spr")
    params.res = "assets/gfx/dot"
    params.pos_x, params.pos_y = 8 + column * 9.6, 6 + row * 7.2
    params.color_r = 0.5 + 0.5 * column / (public.COLUMNS - 1)
    params.color_g = 0.5 + 0.5 * row / (public.ROWS - 1)
    params.color_b = 1
    qv.obj.Set(name, params)
    qv.obj.Attach(name, "scr_root")
    return name
end

-- For start-up measurements: a one-key looping animation calls back every
-- frame, and the call in the second frame comes right after the first was
-- presented. Then it stops, so no script runs per frame.
local frameCalls = 0
function public.OnFrame(name)
    frameCalls = frameCalls + 1
    if frameCalls < 2 then return end
    qv.dbg.Trace("[bench] first frame")
    qv.obj.StopAnimate("scr_root", "alp")
end

function public.MarkFirstFrame()
    qv.obj.Animate("scr_root", "alp", 1, 1, public.OnFrame, { 0, 0, 1 })
end
