// Solves an LP file with the WebAssembly build of HiGHS (npm package
// "highs", installed by compare.sh into bench/.highs) and prints
// "status <status> objective <value> seconds <wall time>".
//   node bench/highs_solve.js FILE.lp [TIME_LIMIT_SECONDS]
const fs = require("fs");
const path = require("path");
const loadHighs = require(path.join(__dirname, ".highs", "node_modules", "highs"));

(async () => {
  const text = fs.readFileSync(process.argv[2], "utf8");
  const limit = Number(process.argv[3] || 600);
  const highs = await loadHighs();
  const start = process.hrtime.bigint();
  const result = highs.solve(text, { time_limit: limit, output_flag: false });
  const seconds = Number(process.hrtime.bigint() - start) / 1e9;
  console.log(`status ${result.Status.replace(/ /g, "_")} objective ${result.ObjectiveValue} seconds ${seconds.toFixed(2)}`);
})().catch((error) => {
  console.log(`status error:${String(error.message || error).split("\n")[0].replace(/ /g, "_")} objective nan seconds nan`);
});
