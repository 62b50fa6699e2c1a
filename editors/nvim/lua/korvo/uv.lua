-- Neovim 0.10 names the event loop vim.uv; 0.7 to 0.9 call it vim.loop.
return vim.uv or vim.loop
