-- name=scr
function public.Start()
qv.obj.Set("scr_a", {alpha = 0.5, pos_X = 1})
qv.obj.Create("scr_n", "sprite")
qv.obj.Set("scr_tm", {endtrig = "scr.OnTick("})
qv.snd.Play("assets/sounds/none", "x")
end
