-- Neovim as the language server's client: started headless on a program with an error, it
-- starts kxc --lsp with its built-in client, waits for the diagnostics it receives, asks for
-- completion at a position, and writes what it got to the file named by KX_LSP_RESULT.
local kxc = os.getenv('KX_KXC')
local result_path = os.getenv('KX_LSP_RESULT')
local lines = {}
local function out(text) table.insert(lines, text) end
local function finish()
  vim.fn.writefile(lines, result_path)
  vim.cmd('qall!')
end

local buf = vim.api.nvim_get_current_buf()
local client = vim.lsp.start_client({
  name = 'kxc',
  cmd = { kxc, '--lsp' },
  root_dir = vim.fn.getcwd(),
})
if not client then
  out('no client')
  finish()
end
vim.lsp.buf_attach_client(buf, client)

local got = vim.wait(20000, function() return #vim.diagnostic.get(buf) > 0 end, 50)
if not got then out('no diagnostics') end
for _, d in ipairs(vim.diagnostic.get(buf)) do
  out(string.format('diagnostic %d:%d %s', d.lnum, d.col, d.message))
end

local params = {
  textDocument = { uri = vim.uri_from_bufnr(buf) },
  position = { line = 2, character = 4 },
}
local answers = vim.lsp.buf_request_sync(buf, 'textDocument/completion', params, 20000) or {}
for _, answer in pairs(answers) do
  local items = answer.result and (answer.result.items or answer.result) or {}
  for _, item in ipairs(items) do
    out('completion ' .. item.label .. ' ' .. (item.detail or ''))
  end
end
vim.lsp.stop_client(client)
finish()
