-- name=scr
-- An empty scene: what the engine's own frame costs, with nothing to draw.

function public.Start()
    qv.mod.Load("assets/scr/mod_bench")
    bench.MarkFirstFrame()
    qv.dbg.Trace("[bench] empty")
end
