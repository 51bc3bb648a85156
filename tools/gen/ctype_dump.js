// Dumps the Unicode 3.1 sets and maps that gen_ctype.py reads, as JSON on stdout:
// {"version", "gc": {Lu: [[first,last],...]}, "bidi": {...}, "bin": {...}, "upper"/"lower"/"title": [[cp,map],...]}.
'use strict';
const path = require('path');
const base = path.join(__dirname, 'node_modules', '@unicode', 'unicode-3.1.0');
const pkg = require(path.join(base, 'package.json'));

function ranges(rel) {
  const rs = require(path.join(base, rel, 'ranges.js'));
  const out = [];
  for (const r of rs) {
    // each range object iterates over its code points; keep first and last
    const first = r.begin !== undefined ? r.begin : r.start;
    const last = (r.end !== undefined ? r.end : r.stop) - 1;
    out.push([first, last]);
  }
  return out;
}

const gc = {
  Lu: 'Uppercase_Letter', Ll: 'Lowercase_Letter', Lt: 'Titlecase_Letter', Lm: 'Modifier_Letter',
  Lo: 'Other_Letter', Mn: 'Nonspacing_Mark', Mc: 'Spacing_Mark', Me: 'Enclosing_Mark',
  Nd: 'Decimal_Number', Nl: 'Letter_Number', No: 'Other_Number', Pc: 'Connector_Punctuation',
  Pd: 'Dash_Punctuation', Ps: 'Open_Punctuation', Pe: 'Close_Punctuation', Pi: 'Initial_Punctuation',
  Pf: 'Final_Punctuation', Po: 'Other_Punctuation', Sm: 'Math_Symbol', Sc: 'Currency_Symbol',
  Sk: 'Modifier_Symbol', So: 'Other_Symbol', Zs: 'Space_Separator', Zl: 'Line_Separator',
  Zp: 'Paragraph_Separator', Cc: 'Control', Cf: 'Format', Cs: 'Surrogate', Co: 'Private_Use',
};
const bidi = {
  L: 'Left_To_Right', R: 'Right_To_Left', AL: 'Arabic_Letter', EN: 'European_Number',
  ES: 'European_Separator', ET: 'European_Terminator', AN: 'Arabic_Number', CS: 'Common_Separator',
  NSM: 'Nonspacing_Mark', BN: 'Boundary_Neutral', B: 'Paragraph_Separator', S: 'Segment_Separator',
  WS: 'White_Space', ON: 'Other_Neutral', LRE: 'Left_To_Right_Embedding',
  LRO: 'Left_To_Right_Override', RLE: 'Right_To_Left_Embedding', RLO: 'Right_To_Left_Override',
  PDF: 'Pop_Directional_Format',
};
const bin = ['Assigned', 'Alphabetic', 'Other_Alphabetic', 'Ideographic', 'Diacritic', 'Extender',
  'Dash', 'Hyphen', 'Quotation_Mark', 'Terminal_Punctuation', 'Hex_Digit', 'White_space',
  'Join_Control', 'Bidi_Control', 'Math', 'Other_Math', 'Noncharacter_Code_Point', 'ID_Start',
  'ID_Continue', 'Lowercase', 'Uppercase', 'Other_Lowercase', 'Other_Uppercase'];

function map(rel) {
  const m = require(path.join(base, rel, 'code-points.js'));
  return Array.from(m.entries()).sort((a, b) => a[0] - b[0]);
}

const out = { package: pkg.name, version: pkg.version, gc: {}, bidi: {}, bin: {} };
for (const [k, v] of Object.entries(gc)) out.gc[k] = ranges('General_Category/' + v);
for (const [k, v] of Object.entries(bidi)) out.bidi[k] = ranges('Bidi_Class/' + v);
for (const k of bin) out.bin[k] = ranges('Binary_Property/' + k);
out.upper = map('Simple_Case_Mapping/Uppercase');
out.lower = map('Simple_Case_Mapping/Lowercase');
out.title = map('Simple_Case_Mapping/Titlecase');
process.stdout.write(JSON.stringify(out));
