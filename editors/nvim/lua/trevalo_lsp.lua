-- trevalo-lsp in Neovim (0.7 or later): Czech errors as you type, hover
-- (with the values of a line), go to definition, references, rename,
-- completion (Ctrl-X Ctrl-O), quick fixes, the check of an exercise (code
-- lens "Ověřit úkol", and on saving) and, from Neovim 0.10 on, the live
-- values of every line as inlay hints.
--
-- With this folder and editors/vim on 'runtimepath' (see docs/jazyk.md), in init.lua:
--   require('trevalo_lsp').setup({ cores = 8 })
-- Options:
--   cmd    the server's command line, default { 'trevalo-lsp' } (found on PATH);
--          when it is installed elsewhere give the whole path, for example
--          { '/home/ja/trevalo/build/release/lsp/trevalo-lsp' }
--   cores  the core count for programs without an input file NAME.in beside
--          them; nil: no live values for those
local M = {}

function M.setup(opts)
  opts = opts or {}
  local cmd = opts.cmd or { 'trevalo-lsp' }
  local client_id
  local warned = false
  vim.api.nvim_create_autocmd('FileType', {
    pattern = 'trevalo',
    callback = function(args)
      if vim.fn.executable(cmd[1]) ~= 1 then
        if not warned then
          warned = true
          vim.notify('trevalo: server „' .. cmd[1] .. '“ nenalezen; nainstalujte balíček trevalo, '
            .. 'nebo v setup() uveďte cmd s celou cestou (viz docs/jazyk.md)', vim.log.levels.WARN)
        end
        return
      end
      if not client_id or vim.lsp.client_is_stopped(client_id) then
        client_id = vim.lsp.start_client({
          name = 'trevalo-lsp',
          cmd = cmd,
          root_dir = vim.fn.getcwd(),
          init_options = { cores = opts.cores },
          settings = { trevalo = { cores = opts.cores } },
        })
      end
      if client_id then
        vim.lsp.buf_attach_client(args.buf, client_id)
        -- Ctrl-X Ctrl-O completes instruction names, labels and input rows.
        vim.bo[args.buf].omnifunc = 'v:lua.vim.lsp.omnifunc'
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
