// Prints, for each case of the file named on the command line, the rows that
// JavaScript's String.prototype.matchAll gives, one case per line: the row
// count and ':', then the rows joined by 0x1e bytes, each row's entries
// joined by 0x1f bytes. A case is one line of
// the file: the pattern, a 0x1f byte, the text.
// Groups that took no part read "", as findAllMatches reports them.
const fs = require('fs');
const lines = fs.readFileSync(process.argv[2], 'latin1').split('\n').filter((l) => l.length > 0);
for (const line of lines) {
  const [pattern, text] = line.split('\x1f');
  const rows = [...text.matchAll(new RegExp(pattern, 'g'))].map((m) => m.map((g) => (g === undefined ? '' : g)));
  process.stdout.write(rows.length + ':' + rows.map((row) => row.join('\x1f')).join('\x1e') + '\n');
}
