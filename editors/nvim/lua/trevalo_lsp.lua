-- trevalo-lsp in Neovim (0.7 or later): Czech errors as you type, hover,
-- go to definition, references, rename, completion, quick fixes, the check
-- of an exercise (code lens "Ověřit úkol", and on saving) and, from
-- Neovim 0.10 on, the live values of every line as inlay hints.
--
-- With this folder and editors/vim on 'runtimepath' (see docs/jazyk.md), in init.lua:
--   require('trevalo_lsp').setup({ cores = 8 })
-- Options: cmd (default { 'trevalo-lsp' }), cores (the core count for programs
-- without an input file NAME.in beside them; nil: no live values for those).
local M = {}

function M.setup(opts)
  opts = opts or {}
  local client_id
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'trevalo',
    callback = function(args)
      if not client_id or vim.lsp.client_is_stopped(client_id) then
        client_id = vim.lsp.start_client({
          name = 'trevalo-lsp',
          cmd = opts.cmd or { 'trevalo-lsp' },
          root_dir = vim.fn.getcwd(),
          init_options = { cores = opts.cores },
          settings = { trevalo = { cores = opts.cores } },
        })
      end
      if client_id then
        vim.lsp.buf_attach_client(args.buf, client_id)
        -- The code lens "Ověřit úkol" above a program of an exercise, drawn
        -- again on entering and saving; run it with vim.lsp.codelens.run().
        vim.api.nvim_create_autocmd({ 'BufEnter', 'BufWritePost', 'InsertLeave' }, {
          buffer = args.buf,
          callback = function() pcall(vim.lsp.codelens.refresh) end,
        })
        if vim.lsp.inlay_hint then
          pcall(vim.lsp.inlay_hint.enable, true, { bufnr = args.buf })
        end
      end
    end,
  })
end

return M
