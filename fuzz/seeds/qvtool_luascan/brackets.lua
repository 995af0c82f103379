--[==[ qv.obj.Set("a", {}) ]==]
qv.obj.Set([[x]], {a = "b"; c = [=[d]=], [e] = 1, f = g("h")})
qv.snd.Play("s" .. x)
qv.obj.Create("n", 