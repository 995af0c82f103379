-- name=scr
-- 10,000 small sprites that never change: the cost of a frame in which
-- nothing moves. The LÖVE scene bench/peers/static draws the same grid.

function public.Start()
    qv.mod.Load("assets/scr/mod_bench")
    for n = 0, bench.COLUMNS * bench.ROWS - 1 do
        bench.PlaceSprite(n, { ang = 0.01 * (n % 628), alp = 0.2 + 0.8 * (n % 5) / 4 })
    end
    bench.MarkFirstFrame()
    qv.dbg.Trace("[bench] static: " .. bench.COLUMNS * bench.ROWS .. " sprites")
end
