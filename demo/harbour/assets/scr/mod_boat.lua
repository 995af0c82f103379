-- name=boat
-- The boat: rocks at anchor (its complex animation's "rock" function) while
-- the tide carries it slowly across the harbour and round again. Every so
-- often its bell rings; the scene hears of it by message, with the boat's
-- position.

local LINEAR = 0
local CROSSING = 300 -- seconds from one side to the other
local FROM, TO = 1330, -310
local START = 700 -- where the boat is when the saver starts

private.every = 37

function private.Ring()
    local boat = qv.obj.Get("boat")
    qv.msg.Send("Harbour_Bell", { x = boat.pos_x, y = boat.pos_y })
    qv.obj.Set("boat_bell", { time = private.every, playing = true })
end

-- The timer calls back with its name; the bell rings outside the timer's
-- own step.
function public.OnBellTimer(args)
    private.Ring()
end

function public.Start(parent, every)
    private.every = every
    qv.obj.Attach("boat", parent)
    qv.obj.Attach("boat_bell", parent)
    qv.obj.Set("boat", { boat_name = "Luna" })
    qv.obj.anim.Play("boat", "rock")
    -- From the middle across and off one side, back round unseen to the
    -- other, and across to the middle again: one loop.
    local gone = CROSSING * (START - TO) / (FROM - TO)
    qv.obj.Animate("boat", "pos_x", 1, 0, "", {
        0, LINEAR, START,
        gone, LINEAR, TO,
        gone, LINEAR, FROM,
        CROSSING, LINEAR, START })
    qv.obj.Set("boat_bell", { time = 8, playing = true, endtrig = public.OnBellTimer })
end
