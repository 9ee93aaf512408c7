// The command line of a bench script that takes `--name value` pairs: one
// flag for each key of `defaults`, a number where the default is one, else
// a path resolved from the working directory. A flag it does not know, or
// one without a value, prints the usage and exits with status 2.
import { resolve } from 'node:path';

export function benchOptions(script, defaults, argv = process.argv.slice(2)) {
  const options = { ...defaults };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].startsWith('--') ? argv[i].slice(2) : '';
    if (!Object.hasOwn(defaults, key) || i + 1 >= argv.length) {
      const flags = Object.keys(defaults).map((name) => `[--${name} ${typeof defaults[name] === 'number' ? 'N' : 'PATH'}]`);
      console.error(`usage: ${script} ${flags.join(' ')}`);
      process.exit(2);
    }
    options[key] = typeof defaults[key] === 'number' ? Number(argv[i + 1]) : resolve(argv[i + 1]);
  }
  return options;
}
