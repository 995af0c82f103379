-- name=scr
-- About 10,000 live 8-pixel particles drawn with added light: four
-- fountains of one particle system (assets/gfx/fountains.xml), each
-- particle moving, turning, growing and fading along its curves. The engine
-- runs them; no script runs per frame. The LÖVE scene bench/peers/particles
-- runs four love.graphics particle systems with the same settings.
-- The staging script makes particles_half from it: the same with
-- particles of half the size.

function public.Start()
    qv.mod.Load("assets/scr/mod_bench")
    bench.MarkFirstFrame()
    qv.dbg.Trace("[bench] particles: four fountains")
end
