// The web build's bundler (web/CMakeLists.txt runs it, with esbuild from
// web/node_modules): the page's ES modules, from its entry module, as one
// minified ES module, and the page's style sheets, in the order given, as one
// minified style sheet. Each output gets its source map beside it
// (NAME.map), with the sources inside it.
//
//   node web/bundle.mjs --js ENTRY --js-out FILE [--module NAME=FILE]...
//                       [--css-out FILE CSS...]
//
// --module NAME=FILE: the entry's modules import './NAME', a file the build
// writes (the emscripten program's JS, for one), which is bundled from FILE.
import { build } from 'esbuild';
import { dirname, relative, resolve } from 'node:path';

const USAGE = 'usage: bundle.mjs --js ENTRY --js-out FILE [--module NAME=FILE]... [--css-out FILE CSS...]';

function parse(argv) {
  const options = { modules: new Map(), css: [] };
  for (let i = 0; i < argv.length; i += 1) {
    const flag = argv[i];
    if (!flag.startsWith('--')) {
      options.css.push(resolve(flag));
      continue;
    }
    const value = argv[i + 1];
    i += 1;
    if (value === undefined) throw new Error(`${flag} needs a value\n${USAGE}`);
    if (flag === '--js') options.js = resolve(value);
    else if (flag === '--js-out') options.jsOut = resolve(value);
    else if (flag === '--css-out') options.cssOut = resolve(value);
    else if (flag === '--module') {
      const at = value.indexOf('=');
      if (at < 1) throw new Error(`--module wants NAME=FILE, got ${value}`);
      options.modules.set(`./${value.slice(0, at)}`, resolve(value.slice(at + 1)));
    } else throw new Error(`unknown option ${flag}\n${USAGE}`);
  }
  if (!options.js || !options.jsOut || Boolean(options.cssOut) !== options.css.length > 0) throw new Error(USAGE);
  return options;
}

// What both outputs share: minified, the text as UTF-8 (the page and the
// server say so), no comments kept, the syntax as written (every browser
// with WebGL 2 and ES modules reads it).
const common = {
  bundle: true,
  minify: true,
  sourcemap: 'linked',
  sourcesContent: true,
  charset: 'utf8',
  legalComments: 'none',
  logLevel: 'warning',
  target: 'esnext',
};

// The entry's imports of files the build writes, resolved to where it wrote them.
function builtModules(modules) {
  return {
    name: 'built-modules',
    setup(plugins) {
      plugins.onResolve({ filter: /^\.\/[^/]+$/ }, (args) =>
        (modules.has(args.path) ? { path: modules.get(args.path) } : undefined));
    },
  };
}

async function main() {
  const options = parse(process.argv.slice(2));
  await build({
    ...common,
    entryPoints: [options.js],
    outfile: options.jsOut,
    format: 'esm',
    platform: 'browser',
    plugins: [builtModules(options.modules)],
  });
  if (!options.cssOut) return;
  // One style sheet that imports the others in order; esbuild inlines them.
  const outDir = dirname(options.cssOut);
  await build({
    ...common,
    stdin: {
      contents: options.css.map((file) => `@import ${JSON.stringify(relative(outDir, file))};\n`).join(''),
      resolveDir: outDir,
      sourcefile: 'page styles',
      loader: 'css',
    },
    outfile: options.cssOut,
  });
}

main().catch((error) => {
  console.error(`bundle: ${error.message}`);
  process.exit(1);
});
