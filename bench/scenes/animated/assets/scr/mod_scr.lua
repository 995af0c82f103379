-- name=scr
-- 10,000 small sprites, each moving, turning and fading through looping
-- property animations: the engine animates them, no script runs per frame.
-- The LÖVE scene bench/peers/animated computes the same motion in Lua.

local COLUMNS, ROWS = 100, 100
local LINEAR = 0

-- Says when the first frame is on screen, for start-up measurements: a
-- one-key looping animation calls back every frame, and the call in the
-- second frame comes right after the first was presented.
local frameCalls = 0
function public.OnFrame(name)
    frameCalls = frameCalls + 1
    if frameCalls < 2 then return end
    qv.dbg.Trace("[bench] first frame")
    qv.obj.StopAnimate("scr_root", "alp")
end

local function MarkFirstFrame()
    qv.obj.Animate("scr_root", "alp", 1, 1, public.OnFrame, { 0, 0, 1 })
end

function public.Start()
    for n = 0, COLUMNS * ROWS - 1 do
        local column, row = n % COLUMNS, n // COLUMNS
        local name = "bench_" .. n
        qv.obj.Create(name, "spr")
        qv.obj.Set(name, {
            res = "assets/gfx/dot",
            pos_x = 8 + column * 9.6, pos_y = 6 + row * 7.2,
            color_r = 0.5 + 0.5 * column / (COLUMNS - 1), color_g = 0.5 + 0.5 * row / (ROWS - 1), color_b = 1 })
        qv.obj.Attach(name, "scr_root")
        -- Periods from 1 s to 1.5 s, so the sprites drift out of step.
        local period = 1 + 0.001 * (n % 500)
        qv.obj.Animate(name, "pos_xy", 1, 1, "", { 0, LINEAR, 0, 0, period, LINEAR, 40, 30, 2 * period, LINEAR, 0, 0 })
        qv.obj.Animate(name, "ang", 1, 1, "", { 0, LINEAR, 0, period, LINEAR, 6.28 })
        qv.obj.Animate(name, "alp", 1, 0, "", { 0, LINEAR, 1, period, LINEAR, 0.2, 2 * period, LINEAR, 1 })
    end
    MarkFirstFrame()
    qv.dbg.Trace("[bench] animated: " .. COLUMNS * ROWS .. " sprites")
end
