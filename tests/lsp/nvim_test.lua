-- Run by nvim_test.py: Neovim's own LSP client, set up by the shipped
-- snippet, talks to the built server. The facts read back go to a JSON file.
local env = vim.env
vim.opt.runtimepath:prepend(env.TREVALO_SOURCE .. '/editors/nvim')
vim.opt.runtimepath:prepend(env.TREVALO_SOURCE .. '/editors/vim')
require('trevalo_lsp').setup({ cmd = { env.TREVALO_LSP } })
-- What Neovim does after a user's init file; this script runs as one.
vim.cmd('filetype plugin indent on')

local out = { errors = {} }
local function wait(condition) return vim.wait(5000, condition, 20) end

local function open(path)
  -- As a user opens a file: editors/vim's detection gives it its type.
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  wait(function()
    local clients = vim.lsp.buf_get_clients(0)
    local _, client = next(clients)
    return client ~= nil and client.initialized
  end)
end

-- The values drawn at the ends of lines of buffer `buf`: 0-based line → text.
local values_namespace = vim.api.nvim_create_namespace('trevalo_hodnoty')
local function values_of(buf)
  local shown = {}
  for _, mark in ipairs(vim.api.nvim_buf_get_extmarks(buf, values_namespace, 0, -1, { details = true })) do
    local text = {}
    for _, chunk in ipairs(mark[4].virt_text or {}) do table.insert(text, chunk[1]) end
    shown[tostring(mark[2])] = table.concat(text)
  end
  return shown
end

-- The text of the floating window that hover opens, once there is one; closed after reading.
local function float_text()
  local text
  wait(function()
    for _, win in ipairs(vim.api.nvim_list_wins()) do
      if vim.api.nvim_win_get_config(win).relative ~= '' then
        text = table.concat(vim.api.nvim_buf_get_lines(vim.api.nvim_win_get_buf(win), 0, -1, false), '\n')
        vim.api.nvim_win_close(win, true)
        return true
      end
    end
    return false
  end)
  return text
end

local ok, failure = pcall(function()
  -- The first program opened belongs to an exercise: its code lens is drawn
  -- with nothing asked for, and running it publishes the failing public test.
  open(env.TREVALO_WORK .. '/ukol/program.trv')
  wait(function() return #vim.lsp.codelens.get(0) > 0 end)
  local _, client = next(vim.lsp.buf_get_clients(0))
  local namespace = vim.lsp.codelens.__namespaces[client.id]
  out.lens_text = {}
  for _, mark in ipairs(vim.api.nvim_buf_get_extmarks(0, namespace, 0, -1, { details = true })) do
    for _, chunk in ipairs(mark[4].virt_text or {}) do table.insert(out.lens_text, chunk[1]) end
  end
  -- Its values come from the first public test's input.
  local exercise = vim.api.nvim_get_current_buf()
  wait(function() return values_of(exercise)['0'] ~= nil end)
  out.exercise_values = values_of(exercise)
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

  -- A faulty program: its errors, as Neovim stores them (byte columns), the
  -- values above the first error and the note where they stop.
  open(env.TREVALO_WORK .. '/chyby.trv')
  out.filetype = vim.bo.filetype
  wait(function() return #vim.diagnostic.get(0, { severity = vim.diagnostic.severity.ERROR }) > 0 end)
  for _, d in ipairs(vim.diagnostic.get(0, { severity = vim.diagnostic.severity.ERROR })) do
    table.insert(out.errors, { d.lnum, d.col, d.end_col, d.message })
  end
  local faulty = vim.api.nvim_get_current_buf()
  wait(function() return values_of(faulty)['3'] ~= nil end)
  out.faulty_values = values_of(faulty)
  -- K on the faulty line: hover says where the values stop.
  vim.api.nvim_win_set_cursor(0, { 4, 0 })
  vim.api.nvim_feedkeys('K', 'x', false)
  out.hover_faulty = float_text()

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
  -- K, as a user asks for help and values.
  vim.api.nvim_win_set_cursor(0, { out.s1_line, 0 })
  vim.api.nvim_feedkeys('K', 'x', false)
  out.hover_k = float_text()

  vim.api.nvim_win_set_cursor(0, { out.s1_line, 6 })
  vim.lsp.buf.definition()
  wait(function() return vim.api.nvim_win_get_cursor(0)[1] ~= out.s1_line end)
  out.definition = vim.api.nvim_win_get_cursor(0)
  out.omnifunc = vim.bo.omnifunc

  -- A line typed at the end gets its values while the user goes on.
  local example = vim.api.nvim_get_current_buf()
  vim.api.nvim_feedkeys(vim.api.nvim_replace_termcodes('God: * s1 s1<Esc>', true, false, true), 'x', false)
  local last = tostring(vim.api.nvim_buf_line_count(example) - 1)
  wait(function() return values_of(example)[last] ~= nil end)
  out.typed_values = values_of(example)[last]

  -- The input file changes on disk: the server notices it by itself and
  -- asks for the values again, with nothing typed or asked.
  local x_row = tostring(out.x_line - 1)
  local input_file = io.open(env.TREVALO_WORK .. '/soucet.in', 'w')
  input_file:write('2 2 2 2\n')
  input_file:close()
  wait(function() return values_of(example)[x_row] == '⇒ 2 2 2 2' end)
  out.values_after_input_change = values_of(example)[x_row]
  -- :TrevaloHodnoty turns the values off, and on again.
  vim.cmd('TrevaloHodnoty')
  wait(function() return next(values_of(example)) == nil end)
  out.values_off = vim.tbl_count(values_of(example))
  vim.cmd('TrevaloHodnoty')
  wait(function() return values_of(example)[x_row] ~= nil end)
  out.values_on_again = values_of(example)[x_row]

  -- A program without any input: the quick fix, taken with the cursor on
  -- the label of "input 2", writes novy.in on disk; the server then asks
  -- for the values again, and they come from the new file. Run a second
  -- time, the fix changes nothing.
  open(env.TREVALO_WORK .. '/novy.trv')
  local fresh = vim.api.nvim_get_current_buf()
  wait(function() return #vim.diagnostic.get(fresh) > 0 end)
  local taken
  vim.ui.select = function(items, opts, on_choice)
    for i, item in ipairs(items) do
      if opts.format_item(item):match('^Vytvořit soubor se vstupem novy%.in') then
        taken = item[2]
        return on_choice(item, i)
      end
    end
    out.offered = vim.tbl_map(opts.format_item, items)
    on_choice(nil)
  end
  vim.api.nvim_win_set_cursor(0, { 2, 0 })
  vim.lsp.buf.code_action()
  local input = env.TREVALO_WORK .. '/novy.in'
  wait(function() return vim.loop.fs_stat(input) ~= nil and #vim.diagnostic.get(fresh) == 0 end)
  local function read(path)
    local file = io.open(path, 'r')
    if not file then return vim.NIL end
    local text = file:read('*a')
    file:close()
    return text
  end
  out.created = read(input)
  out.diagnostics_after_fix = #vim.diagnostic.get(fresh)
  out.input_buffer = vim.fn.bufnr(input)
  wait(function() return values_of(fresh)['1'] ~= nil end)
  out.values_after_fix = values_of(fresh)
  if taken then
    vim.lsp.buf.execute_command(taken.command)
    vim.wait(300)
  end
  out.created_again = read(input)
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
