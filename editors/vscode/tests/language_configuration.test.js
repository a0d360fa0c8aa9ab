// The language configuration's rules as the editor applies them (JavaScript regular
// expressions): which lines indent the next one, which are outdented, what folds, what a word
// is. Runs with node alone.
'use strict';
const fs = require('fs');
const path = require('path');
const assert = require('assert');

const config = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'language-configuration.json'), 'utf8'));
const re = (rule) => (typeof rule === 'string' ? new RegExp(rule) : new RegExp(rule.pattern, rule.flags));
const increase = re(config.indentationRules.increaseIndentPattern);
const decrease = re(config.indentationRules.decreaseIndentPattern);

// [line, indents the next line, is outdented]
const lines = [
  ['Function Clamp#(value#, low#, high#)', true, false],
  ['  function lower()', true, false],
  ['Type Enemy', true, false],
  ['While Not KeyHit(1)', true, false],
  ['Repeat', true, false],
  ['For i = 1 To 10', true, false],
  ['For e.Enemy = Each Enemy', true, false],
  ['Select key', true, false],
  ['  Case 1', true, true],
  ['  Default', true, true],
  ['If a > b Then', true, false],
  ['if a > b then ; a comment', true, false],
  ['If a > b', true, false],
  ['If a > b Then Return a', false, false],
  ['If a Then b = 1 Else b = 2', false, false],
  ['Else', true, true],
  ['ElseIf a = 2 Then', true, true],
  ['End If', false, true],
  ['EndIf', false, true],
  ['End Function', false, true],
  ['end type', false, true],
  ['Wend', false, true],
  ['Until done', false, true],
  ['Forever', false, true],
  ['Next', false, true],
  ['End Select', false, true],
  ['For i = 1 To 3 : Print i : Next', false, false],
  ['x = 1', false, false],
  ['; If this were code', false, false],
  ['Print "While"', false, false],
  ['Functional = 1', false, false],
];
let failures = 0;
for (const [line, indents, outdents] of lines) {
  try {
    assert.strictEqual(increase.test(line), indents, `indents after: ${line}`);
    assert.strictEqual(decrease.test(line), outdents, `outdented: ${line}`);
  } catch (e) {
    failures++;
    console.error('FAIL ' + e.message);
  }
}
const start = re(config.folding.markers.start);
const end = re(config.folding.markers.end);
assert.ok(start.test('Function f()') && start.test('TYPE t') && !start.test('x = 1'));
assert.ok(end.test('End Function') && end.test('end type') && !end.test('End'));
const word = re(config.wordPattern);
assert.strictEqual('  speed# = 1'.match(word)[0], 'speed#');
assert.deepStrictEqual(config.comments, { lineComment: ';' });
if (failures) process.exit(1);
console.log(`ok: ${lines.length} lines`);
