-- LÖVE settings of the text benchmark scene: the window size Quovix is
-- measured at, vsync off (the frame loop paces both engines alike).
function love.conf(t)
    t.window.title = "Quovix benchmark peer: text"
    t.window.width, t.window.height = 1280, 720
    t.window.vsync = 0
end
