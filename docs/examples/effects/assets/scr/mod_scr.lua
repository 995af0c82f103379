-- name=scr
-- A particle effect, a sound loop, a video and a ring that reacts to the
-- pointer. Run it with --dev to point and click: the saver itself turns
-- input off on scr_root (any input ends a screen saver).

local LINEAR, EASE_OUT = 0, 2

function public.Start()
    -- assets/sounds/ambient.ogg under the tag "music", looping, fading in
    -- over two seconds.
    qv.snd.Play("assets/sounds/ambient", "music", true, false, 2)
    qv.obj.vid.Play("scr_clouds")
    qv.obj.Set("scr_ring", { event_menter = public.OnEnter, event_mleave = public.OnLeave,
                             event_mdown = public.OnClick })
end

-- Handlers get a table whose sender is the object's name.
function public.OnEnter(args)
    qv.obj.Animate(args.sender, "scale_xy", 0, 0, "", { 0, LINEAR, 1.5, 1.5, 0.2, EASE_OUT, 1.8, 1.8 })
end

function public.OnLeave(args)
    qv.obj.Animate(args.sender, "scale_xy", 0, 0, "", { 0, LINEAR, 1.8, 1.8, 0.2, EASE_OUT, 1.5, 1.5 })
end

function public.OnClick(args)
    qv.obj.ps.Restart("scr_sparks")
    qv.obj.Animate(args.sender, "color_rgb", 0, 0, "", { 0, LINEAR, 1, 0.5, 0.3, 0.6, EASE_OUT, 1, 1, 1 })
end
