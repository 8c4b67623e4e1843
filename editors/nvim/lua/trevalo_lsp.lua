-- trevalo-lsp in Neovim (0.7 or later): Czech errors as you type, the live
-- values of every line at its end, hover on K (with the values of a line),
-- go to definition, references, rename, completion (Ctrl-X Ctrl-O), quick
-- fixes, the check of an exercise (code lens "Ověřit úkol", and on saving).
--
-- With this folder and editors/vim on 'runtimepath' (see docs/jazyk.md), in init.lua:
--   require('trevalo_lsp').setup({ cores = 8 })
-- Options:
--   cmd     the server's command line, default { 'trevalo-lsp' } (found on PATH);
--           when it is installed elsewhere give the whole path, for example
--           { '/home/ja/trevalo/build/release/lsp/trevalo-lsp' }
--   cores   the core count for programs without an input file NAME.in beside
--           them; nil: no live values for those
--   values  false: no values at the ends of lines (:TrevaloHodnoty toggles them)
--   guide   where the guide is that hovers link "oddíl N" to, for example the
--           playground's 'https://…/jazyk.html'; nil: the installed guide
local M = {}

-- Neovim 0.10 draws inlay hints itself; before it, the snippet draws the
-- server's hints as text at the end of each line.
local native_hints = vim.lsp.inlay_hint ~= nil
local namespace = vim.api.nvim_create_namespace('trevalo_hodnoty')
local values_shown = true
local buffers = {}  -- attached buffer → { client = id, asked = the last hint request's number }

vim.cmd('highlight default link TrevaloHodnota Comment')

local function hint_label(hint)
  if type(hint.label) == 'string' then return hint.label end
  local parts = {}
  for _, part in ipairs(hint.label) do table.insert(parts, part.value) end
  return table.concat(parts)
end

-- Asks for the hints of the whole buffer and draws them; an answer to a
-- request that a later one followed is dropped.
local function draw_values(bufnr)
  local state = buffers[bufnr]
  if native_hints or not state or not vim.api.nvim_buf_is_loaded(bufnr) then return end
  if not values_shown then
    vim.api.nvim_buf_clear_namespace(bufnr, namespace, 0, -1)
    return
  end
  local client = vim.lsp.get_client_by_id(state.client)
  if not client or not client.initialized then return end
  state.asked = (state.asked or 0) + 1
  local asked = state.asked
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(bufnr) },
    range = { start = { line = 0, character = 0 },
              ['end'] = { line = vim.api.nvim_buf_line_count(bufnr), character = 0 } },
  }
  client.request('textDocument/inlayHint', params, function(err, result)
    if err or buffers[bufnr] ~= state or state.asked ~= asked
        or not vim.api.nvim_buf_is_loaded(bufnr) then
      return
    end
    vim.api.nvim_buf_clear_namespace(bufnr, namespace, 0, -1)
    if not values_shown then return end
    local by_line = {}
    for _, hint in ipairs(result or {}) do
      local line = hint.position.line
      by_line[line] = by_line[line] and (by_line[line] .. '  ' .. hint_label(hint)) or hint_label(hint)
    end
    local count = vim.api.nvim_buf_line_count(bufnr)
    for line, label in pairs(by_line) do
      if line < count then
        vim.api.nvim_buf_set_extmark(bufnr, namespace, line, 0, {
          virt_text = { { label, 'TrevaloHodnota' } }, virt_text_pos = 'eol', hl_mode = 'combine' })
      end
    end
  end, bufnr)
end

-- After a change, once typing pauses for a moment.
local function schedule_values(bufnr)
  local state = buffers[bufnr]
  if native_hints or not state then return end
  state.generation = (state.generation or 0) + 1
  local generation = state.generation
  vim.defer_fn(function()
    if buffers[bufnr] == state and state.generation == generation then draw_values(bufnr) end
  end, 80)
end

-- Lenses only once the server has started: asked before, Neovim 0.7 gets no
-- answer and asks no more for that buffer.
local function refresh_lenses(bufnr)
  local state = buffers[bufnr]
  local client = state and vim.lsp.get_client_by_id(state.client)
  if not client or not client.initialized then return end
  vim.api.nvim_buf_call(bufnr, function() pcall(vim.lsp.codelens.refresh) end)
end

local function on_attach(client, bufnr)
  buffers[bufnr] = buffers[bufnr] or {}
  buffers[bufnr].client = client.id
  vim.keymap.set('n', 'K', vim.lsp.buf.hover, { buffer = bufnr, desc = 'trevalo: nápověda a hodnoty' })
  -- Ctrl-X Ctrl-O completes instruction names, labels and input rows.
  vim.bo[bufnr].omnifunc = 'v:lua.vim.lsp.omnifunc'
  -- The code lens "Ověřit úkol" above a program of an exercise, drawn now
  -- and again on entering, saving and leaving insert mode; run it with
  -- vim.lsp.codelens.run().
  local group = vim.api.nvim_create_augroup('trevalo_lsp_' .. bufnr, { clear = true })
  vim.api.nvim_create_autocmd({ 'BufEnter', 'BufWritePost', 'InsertLeave' }, {
    group = group, buffer = bufnr, callback = function() refresh_lenses(bufnr) end,
  })
  refresh_lenses(bufnr)
  if native_hints then
    pcall(vim.lsp.inlay_hint.enable, values_shown, { bufnr = bufnr })
    return
  end
  vim.api.nvim_buf_attach(bufnr, false, {
    on_lines = function()
      if not buffers[bufnr] then return true end  -- detaches
      schedule_values(bufnr)
    end,
    on_detach = function() buffers[bufnr] = nil end,
  })
  draw_values(bufnr)
end

function M.setup(opts)
  opts = opts or {}
  local cmd = opts.cmd or { 'trevalo-lsp' }
  if opts.values == false then values_shown = false end
  local client_id
  local warned = false
  local capabilities = vim.lsp.protocol.make_client_capabilities()
  local handlers = {}
  if not native_hints then
    -- Before 0.10 a float shows Markdown's backticks: ask for plain text.
    capabilities.textDocument.hover.contentFormat = { 'plaintext', 'markdown' }
    capabilities.textDocument.completion.completionItem.documentationFormat = { 'plaintext', 'markdown' }
    capabilities.workspace = capabilities.workspace or {}
    capabilities.workspace.inlayHint = { refreshSupport = true }
    -- The server asks for the hints again when an input file changed.
    handlers['workspace/inlayHint/refresh'] = function()
      for bufnr in pairs(buffers) do draw_values(bufnr) end
      return vim.NIL
    end
  end

  vim.api.nvim_create_user_command('TrevaloHodnoty', function()
    values_shown = not values_shown
    for bufnr in pairs(buffers) do
      if native_hints then
        pcall(vim.lsp.inlay_hint.enable, values_shown, { bufnr = bufnr })
      else
        draw_values(bufnr)
      end
    end
    vim.notify('trevalo: hodnoty na koncích řádků ' .. (values_shown and 'zapnuty' or 'vypnuty'))
  end, { desc = 'trevalo: zapne nebo vypne hodnoty na koncích řádků' })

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
          capabilities = capabilities,
          handlers = handlers,
          on_attach = on_attach,
          init_options = { cores = opts.cores, guide = opts.guide },
          settings = { trevalo = { cores = opts.cores, guide = opts.guide } },
        })
      end
      if client_id then vim.lsp.buf_attach_client(args.buf, client_id) end
    end,
  })
end

return M
