// The one table of `make bench`. Every benchmark records its rows here as JSON lines (into the
// file named by CINAVO_BENCH_ROWS, or straight to the screen when run alone); bench/run.sh prints
// them together at the end with `node bench/table.mjs FILE`.
import { appendFileSync, existsSync, readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

export const percentile = (values, p) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * p))];

// goal: { most } or { least } on `ratio` when there is a reference, else on `value`.
// A row that could not be measured carries `missing` (why) instead of figures.
export function record(row) {
  const line = JSON.stringify(row);
  if (!process.env.CINAVO_BENCH_ROWS) return console.log(render([row]));
  appendFileSync(process.env.CINAVO_BENCH_ROWS, `${line}\n`);
  console.log(`  ${row.name}: ${row.missing !== undefined ? `not measured: ${row.missing}` : figure(row.value, row.unit)}`);
}

// Runs one measurement; a failure becomes its row with the reason, and the next one still runs.
export async function measured(name, goal, measure) {
  try {
    const figures = await measure();
    record({ name, goal, ...figures });
  } catch (error) {
    record({ name, goal, missing: String(error?.message ?? error).split('\n').filter(Boolean).slice(0, 2).join(' ') });
  }
}

function judged(row) {
  if (row.missing !== undefined || !row.goal) return row.missing !== undefined ? 'not measured' : '';
  const subject = row.ratio ?? row.value;
  if (subject === undefined || Number.isNaN(subject)) return 'not measured';
  const met = row.goal.most !== undefined ? subject <= row.goal.most : subject >= row.goal.least;
  return met ? 'met' : 'MISSED';
}

function goalText(row) {
  if (!row.goal) return '';
  const unit = row.goal.unit === undefined ? '×' : ` ${row.goal.unit}`.trimEnd();
  return row.goal.most !== undefined ? `≤ ${row.goal.most}${unit}` : `≥ ${row.goal.least}${unit}`;
}

const figure = (value, unit) => (value === undefined ? '' : `${value} ${unit ?? ''}`.trim());

export function render(rows) {
  const head = ['row', 'figure', 'reference', 'ratio', 'goal', 'result'];
  const lines = rows.map((row) => [
    row.name,
    row.missing !== undefined ? '—' : figure(row.value, row.unit),
    row.missing !== undefined ? '' : (row.reference ?? ''),
    row.ratio === undefined || row.missing !== undefined ? '' : `${row.ratio.toFixed(2)}×`,
    goalText(row),
    judged(row),
  ]);
  const widths = head.map((title, i) => Math.max(title.length, ...lines.map((line) => line[i].length)));
  const format = (cells) =>
    cells
      .map((cell, i) => cell.padEnd(widths[i]))
      .join(' │ ')
      .trimEnd();
  const out = [format(head), widths.map((w) => '─'.repeat(w)).join('─┼─')];
  for (const line of lines) out.push(format(line));
  const notes = rows.filter((row) => row.missing !== undefined || row.note);
  if (notes.length) out.push('');
  for (const row of notes) out.push(`${row.name}: ${row.missing !== undefined ? `not measured: ${row.missing}` : row.note}`);
  return out.join('\n');
}

// `print FILE` prints the table of a run; `failed NAME REASON` records a benchmark that stopped
// before it could record its own rows.
if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [command, ...rest] = process.argv.slice(2);
  if (command === 'failed') {
    record({ name: rest[0], missing: rest[1] || 'it stopped without saying why' });
  } else {
    const file = rest[0];
    const rows =
      file && existsSync(file)
        ? readFileSync(file, 'utf8')
            .split('\n')
            .filter(Boolean)
            .map((line) => JSON.parse(line))
        : [];
    console.log(rows.length ? render(rows) : 'no benchmark recorded a row');
  }
}
