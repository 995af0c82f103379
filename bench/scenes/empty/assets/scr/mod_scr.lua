-- name=scr
-- An empty scene: what the engine's own frame costs, with nothing to draw.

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
    MarkFirstFrame()
    qv.dbg.Trace("[bench] empty")
end
