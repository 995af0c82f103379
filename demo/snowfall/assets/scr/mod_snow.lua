-- name=snow
-- The snow: two legacy particle systems, far and near, falling for as long
-- as the saver runs. Now and then the wind rises: the module tells the scene
-- by message, with the gust's strength, and waits for the next one.

private.low, private.high = 40, 70

function private.Arm()
    local wait = private.low + (private.high - private.low) * math.random()
    qv.obj.Set("snow_gust", { time = wait, playing = true })
end

function public.OnGustTimer(args)
    qv.msg.Send("Snow_Gust", { strength = 0.6 + 0.4 * math.random() })
    private.Arm()
end

function public.Start(far, near, low, high)
    private.low, private.high = low, high
    qv.obj.Attach("snow_far", far)
    qv.obj.Attach("snow_near", near)
    qv.obj.Attach("snow_gust", far)
    qv.obj.Set("snow_gust", { endtrig = public.OnGustTimer })
    private.Arm()
end
