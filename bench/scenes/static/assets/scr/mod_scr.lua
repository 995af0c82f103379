-- name=scr
-- 10,000 small sprites that never change: the cost of a frame in which
-- nothing moves. The LÖVE scene bench/peers/static draws the same grid.

local COLUMNS, ROWS = 100, 100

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
            pos_x = 8 + column * 9.6, pos_y = 6 + row * 7.2, ang = 0.01 * (n % 628),
            color_r = 0.5 + 0.5 * column / (COLUMNS - 1), color_g = 0.5 + 0.5 * row / (ROWS - 1), color_b = 1,
            alp = 0.2 + 0.8 * (n % 5) / 4 })
        qv.obj.Attach(name, "scr_root")
    end
    MarkFirstFrame()
    qv.dbg.Trace("[bench] static: " .. COLUMNS * ROWS .. " sprites")
end
