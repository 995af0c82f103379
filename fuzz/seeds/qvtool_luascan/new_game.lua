-- name=scr
-- The entry module: the first line names it "scr", so its objects come from
-- mod_scr.xml and other code calls its public functions as scr.Name().
-- public.Start runs once, when the objects exist.

local LINEAR, EASE_IN_OUT = 0, 3

function public.Start()
    -- A property animation: keys are {time, easing, value, ...}; looped.
    qv.obj.Animate("scr_sun", "scale_x", 1, 0, "", { 0, EASE_IN_OUT, 1, 2, EASE_IN_OUT, 1.15, 4, LINEAR, 1 })
    qv.obj.Animate("scr_sun", "scale_y", 1, 0, "", { 0, EASE_IN_OUT, 1, 2, EASE_IN_OUT, 1.15, 4, LINEAR, 1 })
end

-- The timer's end trigger; a timer runs once, so it is started again.
function public.OnTick()
    qv.obj.Set("scr_tick", { time = 2, playing = true })
end
