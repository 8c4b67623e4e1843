-- Run by nvim_test.py: Neovim's own LSP client, set up by the shipped
-- snippet, talks to the built server. The facts read back go to a JSON file.
local env = vim.env
vim.opt.runtimepath:prepend(env.TREVALO_SOURCE .. '/editors/nvim')
vim.opt.runtimepath:prepend(env.TREVALO_SOURCE .. '/editors/vim')
require('trevalo_lsp').setup({ cmd = { env.TREVALO_LSP } })

local out = { errors = {} }
local function wait(condition) return vim.wait(15000, condition, 20) end

local function open(path)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  vim.bo.filetype = 'trevalo'
  wait(function()
    local clients = vim.lsp.buf_get_clients(0)
    local _, client = next(clients)
    return client ~= nil and client.initialized
  end)
end

local ok, failure = pcall(function()
  -- A faulty program: its errors, as Neovim stores them (byte columns).
  open(env.TREVALO_WORK .. '/chyby.trv')
  out.filetype = vim.bo.filetype
  wait(function() return #vim.diagnostic.get(0, { severity = vim.diagnostic.severity.ERROR }) > 0 end)
  for _, d in ipairs(vim.diagnostic.get(0, { severity = vim.diagnostic.severity.ERROR })) do
    table.insert(out.errors, { d.lnum, d.col, d.end_col, d.message })
  end

  -- An example: hover on an instruction name and on a label, then go to a definition.
  open(env.TREVALO_WORK .. '/soucet.trv')
  local function hover_at(line, col)
    vim.api.nvim_win_set_cursor(0, { line, col })
    local results = vim.lsp.buf_request_sync(0, 'textDocument/hover',
      vim.lsp.util.make_position_params(), 10000)
    for _, reply in pairs(results or {}) do
      if reply.result then return reply.result.contents.value end
    end
    return vim.NIL
  end
  -- The lines "x: input 1" and "s1: + x a", wherever the example has them.
  for number, line in ipairs(vim.api.nvim_buf_get_lines(0, 0, -1, false)) do
    if line:match('^x: ') then out.x_line = number end
    if line:match('^s1: %+ x ') then out.s1_line = number end
  end
  out.hover_name = hover_at(out.s1_line, 4)   -- the "+"
  out.hover_label = hover_at(out.s1_line, 6)  -- its "x"

  vim.api.nvim_win_set_cursor(0, { out.s1_line, 6 })
  vim.lsp.buf.definition()
  wait(function() return vim.api.nvim_win_get_cursor(0)[1] ~= out.s1_line end)
  out.definition = vim.api.nvim_win_get_cursor(0)
  out.omnifunc = vim.bo.omnifunc

  -- A program of an exercise: the code lens is drawn, and running it
  -- publishes the failing public test. The example stays the buffer that
  -- completion is tried in below.
  local example = vim.api.nvim_get_current_buf()
  open(env.TREVALO_WORK .. '/ukol/program.trv')
  vim.lsp.codelens.refresh()
  wait(function() return #vim.lsp.codelens.get(0) > 0 end)
  local _, client = next(vim.lsp.buf_get_clients(0))
  local namespace = vim.lsp.codelens.__namespaces[client.id]
  out.lens_text = {}
  for _, mark in ipairs(vim.api.nvim_buf_get_extmarks(0, namespace, 0, -1, { details = true })) do
    for _, chunk in ipairs(mark[4].virt_text or {}) do table.insert(out.lens_text, chunk[1]) end
  end
  vim.api.nvim_win_set_cursor(0, { 1, 0 })
  vim.lsp.codelens.run()
  local function failed_tests()
    local messages = {}
    for _, d in ipairs(vim.diagnostic.get(0)) do
      if d.message:sub(1, 3) == '✗' then table.insert(messages, d.message) end
    end
    return messages
  end
  wait(function() return #failed_tests() > 0 end)
  out.failed_tests = failed_tests()
  vim.api.nvim_set_current_buf(example)
end)
if not ok then out.failure = tostring(failure) end

local function finish()
  local file = io.open(env.TREVALO_OUT, 'w')
  file:write(vim.fn.json_encode(out))
  file:close()
  vim.cmd('qa!')
end

-- Completion as a user gets it: a new line "+ x " and Ctrl-X Ctrl-O in
-- Insert mode; the menu is read once the server's answer is in.
function TrevaloCompleted()
  wait(function() return #vim.fn.complete_info({ 'items' }).items > 0 end)
  out.completion = {}
  for _, item in ipairs(vim.fn.complete_info({ 'items' }).items) do
    table.insert(out.completion, item.word)
  end
  finish()
end

if ok then
  vim.defer_fn(finish, 30000)  -- a menu that never comes still ends the test
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes(
    'Go+ x <C-x><C-o><Cmd>lua TrevaloCompleted()<CR>', true, false, true), 't', false)
else
  finish()
end
