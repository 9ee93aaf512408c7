// ESLint over web/ (`make lint` runs it from here): the recommended rules,
// and where each kind of script runs.
import js from '@eslint/js';
import globals from 'globals';

export default [
  {
    ignores: ['node_modules/'],
  },
  js.configs.recommended,
  {
    linterOptions: { reportUnusedDisableDirectives: 'error' },
    rules: {
      'no-var': 'error',
      'prefer-const': 'error',
      eqeqeq: ['error', 'always', { null: 'ignore' }],
    },
  },
  // The page: ES modules in the browser.
  {
    files: ['page/**/*.js'],
    languageOptions: { sourceType: 'module', globals: globals.browser },
  },
  // Tests, benches and this file: ES modules under node. The functions that
  // the tests and benches hand to the page run in the browser.
  {
    files: ['**/*.mjs', 'eslint.config.js'],
    languageOptions: { sourceType: 'module', globals: { ...globals.node, ...globals.browser } },
  },
  // The emscripten JS libraries: no modules, but scripts that emscripten
  // merges into the runtime it writes, where these names are defined. Its
  // library code keeps to the `var` and `function` that emscripten's own
  // libraries use.
  {
    files: ['gl/*.js', 'glut/*.js', 'console/*.js'],
    languageOptions: {
      sourceType: 'script',
      globals: {
        ...globals.browser,
        Module: 'readonly',
        HEAP8: 'readonly',
        HEAPU8: 'readonly',
        HEAP32: 'readonly',
        HEAPU32: 'readonly',
        HEAPF32: 'readonly',
        HEAPF64: 'readonly',
        mergeInto: 'readonly',
        LibraryManager: 'readonly',
        getWasmTableEntry: 'readonly',
        ExitStatus: 'readonly',
        stackSave: 'readonly',
        stackRestore: 'readonly',
        UTF8ToString: 'readonly',
        err: 'readonly',
        // The libraries' own objects ($TVGL, $TVGlut), which emscripten
        // defines once in the runtime for every function that names them in
        // its __deps.
        TVGL: 'readonly',
        TVGlut: 'readonly',
      },
    },
    rules: {
      'no-var': 'off',
      'prefer-const': 'off',
      // Each library is one top-level var, read by mergeInto; its functions
      // take the arguments of the C signatures they implement, used or not.
      'no-unused-vars': ['error', { vars: 'local', args: 'none', caughtErrors: 'none' }],
    },
  },
  // The empty page of the web bench: a classic script before emscripten's
  // own runtime, which reads its global Module.
  {
    files: ['bench/empty-page.js'],
    languageOptions: { sourceType: 'script', globals: globals.browser },
    rules: { 'no-var': 'off' },
  },
];
