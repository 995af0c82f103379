-- name=scr
-- 100 counters in DejaVu Sans at 20 px, each showing a new number every
-- frame, as scores and clocks do: every frame lays out and renders 100 new
-- strings. The LÖVE scene bench/peers/text prints the same numbers with
-- love.graphics.print. The font is staged as assets/fonts/sans.

local COUNTERS = 100
local frame = 0

-- Called every frame by a looping one-key animation.
function public.Tick()
    frame = frame + 1
    for i = 0, COUNTERS - 1 do
        qv.obj.Set("counter_" .. i, { text = tostring(frame * COUNTERS + i) })
    end
end

function public.Start()
    qv.mod.Load("assets/scr/mod_bench")
    for i = 0, COUNTERS - 1 do
        local name = "counter_" .. i
        qv.obj.Create(name, "text")
        qv.obj.Set(name, { res = "assets/fonts/sans", disprawtext = true, text = "0", fontsize = 20,
                           pos_x = 62 + (i % 10) * 100, pos_y = 48 + (i // 10) * 74 })
        qv.obj.Attach(name, "scr_root")
    end
    -- A one-key looping animation of the first counter's alpha (it stays 1)
    -- calls back every frame.
    qv.obj.Animate("counter_0", "alp", 1, 1, public.Tick, { 0, 0, 1 })
    bench.MarkFirstFrame()
    qv.dbg.Trace("[bench] text: " .. COUNTERS .. " counters")
end
