-- name=scr
-- 10,000 small sprites, each moving, turning and fading through looping
-- property animations: the engine animates them, no script runs per frame.
-- The LÖVE scene bench/peers/animated computes the same motion in Lua.

local LINEAR = 0

function public.Start()
    qv.mod.Load("assets/scr/mod_bench")
    for n = 0, bench.COLUMNS * bench.ROWS - 1 do
        local name = bench.PlaceSprite(n, {})
        -- Periods from 1 s to 1.5 s, so the sprites drift out of step.
        local period = 1 + 0.001 * (n % 500)
        qv.obj.Animate(name, "pos_xy", 1, 1, "", { 0, LINEAR, 0, 0, period, LINEAR, 40, 30, 2 * period, LINEAR, 0, 0 })
        qv.obj.Animate(name, "ang", 1, 1, "", { 0, LINEAR, 0, period, LINEAR, 6.28 })
        qv.obj.Animate(name, "alp", 1, 0, "", { 0, LINEAR, 1, period, LINEAR, 0.2, 2 * period, LINEAR, 1 })
    end
    bench.MarkFirstFrame()
    qv.dbg.Trace("[bench] animated: " .. bench.COLUMNS * bench.ROWS .. " sprites")
end
