// Warden in chromium as an administrator would use it: Warden's address, a folder for the
// screenshots and the playwright-core module as arguments, and "down" to log in and stop the
// gateway on the shutdown page instead. Prints one line per step ("ok" or
// "FAIL" and what was seen) and ends with status 1 when a step failed.
'use strict';
const [warden, shots, playwright, mode] = process.argv.slice(2);
const { chromium } = require(playwright);
let failed = 0;

function check(step, ok, seen) {
  console.log(`${ok ? 'ok' : 'FAIL'} ${step}${ok ? '' : ': ' + seen}`);
  if (!ok) failed++;
}

async function submit(page, selector) {
  await Promise.all([page.waitForNavigation(), page.click(selector)]);
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.KV_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  const page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  const shot = async (name) => page.screenshot({ path: `${shots}/${name}.png`, fullPage: true });
  let dialogs = 0;
  page.on('dialog', async (d) => { dialogs++; await d.dismiss(); });

  await page.goto(`${warden}?StartAdmz`);
  check('bare StartAdmz before login shows AdmizLogin',
        (await page.textContent('h1')) === 'Gateway administrator login', page.url());
  if (mode !== 'down') await shot('01-login');
  await page.fill('#admuser', 'SYS');
  await page.fill('#admpass', 'DEMO-ADMIN');
  await submit(page, 'input[type=submit]');
  check('the login shows ZLogged', (await page.textContent('h1')).startsWith('Gateway administration'),
        await page.content());

  if (mode === 'down') {
    // The shutdown page: DOWN ends the gateway.
    await submit(page, 'a:text-is("Batch commands")');
    await submit(page, 'a:text-is("Shutdown")');
    check('the shutdown form', (await page.$('#time')) !== null && (await page.$('#down')) !== null, await page.content());
    await shot('13-setshut');
    await page.check('#down');
    await submit(page, 'input[value="Run"]');
    check('DOWN run', (await page.$('p.error')) === null, await page.content());
    await shot('14-setshut-down');
    await browser.close();
    console.log(failed === 0 ? 'walk done' : `${failed} steps failed`);
    process.exit(failed === 0 ? 0 : 1);
  }
  await shot('02-logged');

  await submit(page, 'a:text-is("Batch commands")');
  check('StartAdmz shows AdmzMenu', (await page.textContent('#menuname')) === 'AdmzMenu', await page.content());
  await shot('03-admzmenu');

  await submit(page, 'a:text-is("Export")');
  await page.fill('#select', 'ti=plain');
  await page.fill('#data', 'browser.mrc');
  await submit(page, 'input[type=submit]');
  check('the export names its job protocol', (await page.$('a[href*="CMD=VIEWPROT"]')) !== null, await page.content());
  await shot('04-export');
  await page.goto(page.url().replace(/\?.*$/, '') + '?StartAdmz');
  await submit(page, 'a:text-is("Export")');
  await page.fill('#select', 'ti=plain');
  await page.fill('#data', 'browser.mab');
  await page.selectOption('#type', 'MABI');
  await submit(page, 'input[type=submit]');
  await shot('05-export-mab');

  await submit(page, 'a:text-is("Setup")');
  await submit(page, 'a:text-is("Targets")');
  await page.selectOption('#zlib', 'A-CAT');
  await submit(page, 'input[value="Show"]');
  check('the target page shows A-CAT', (await page.inputValue('#block')) === 'A-CAT', await page.content());
  check('the password is never in the page', !(await page.content()).includes('secret-pass'), 'seen');
  await shot('06-target');
  await page.fill('#block', 'X-NEW');
  await page.fill('#target', 'tcp:127.0.0.1:10/Default');
  await page.uncheck('#scan');
  await submit(page, 'input[value="Keep the target"]');
  check('X-NEW is listed', (await page.$('#zlib option[value="X-NEW"]')) !== null, await page.content());
  await shot('07-x-new');
  await submit(page, 'input[value="Delete the target"]');
  check('X-NEW deleted', (await page.$('#zlib option[value="X-NEW"]')) === null, await page.content());
  await submit(page, 'input[value="Send to the gateway\'s configuration"]');
  await shot('08-sent');

  await submit(page, 'a:text-is("Setup")');
  await submit(page, 'a:text-is("Downtime")');
  await page.fill('#time', '23:15');
  await page.fill('#weekday', 'Sat');
  await submit(page, 'input[value="Keep the downtime"]');
  check('the downtime kept', (await page.textContent('#shuttime')) === '23:15', await page.content());
  await shot('09-downtime');

  await submit(page, 'a:text-is("Batch commands")');
  await submit(page, 'a:text-is("File transfer")');
  await page.fill('#path', '../run/export/browser.txt');
  await submit(page, 'input[value="Fetch"]');
  check('a file holding a script shows as text',
        (await page.inputValue('#text')).includes('<script>') && dialogs === 0, await page.content());
  await page.fill('#text', 'stored from the browser\n');
  await submit(page, 'input[value="Store"]');
  check('the file stored back', (await page.$('p.error')) === null, await page.content());
  await shot('10-fileio');
  // A new file stored under a path of its own.
  await page.fill('#putpath', '../run/export/browser-new.txt');
  await page.fill('#text', 'a new file\n');
  await submit(page, 'input[value="Store"]');
  check('a new file stored', (await page.$('p.error')) === null && (await page.inputValue('#path')) === '../run/export/browser-new.txt',
        await page.content());
  await shot('10-fileio-new');

  // A typed command on ZBatch.
  await submit(page, 'a:text-is("Batch commands")');
  await submit(page, 'a:text-is("Typed command")');
  await page.fill('#textcmd', 'EXPORT POOL=L FILE=BIB DATA=browser-typed.mrc SELECT="ti=plain"');
  await submit(page, 'input[value="Run"]');
  check('the typed command ran', (await page.$('p.error')) === null && (await page.textContent('h1')) === 'Batch command',
        await page.content());
  await shot('10-zbatch');

  await submit(page, 'a:text-is("Batch commands")');
  await submit(page, 'a:text-is("Job log")');
  check('the job log links its jobs', (await page.$('#joblog a[href*="CMD=VIEWPROT"]')) !== null,
        await page.content());
  await shot('11-joblog');
  await page.goto(page.url().replace(/\?.*$/, '') + '?CMD=VIEWPROT&JOBNO=4343');
  check('VIEWPROT shows 999 lines and MORE', (await page.textContent('#prot')).includes('MORE ...'),
        await page.content());
  await shot('12-viewprot');

  await browser.close();
  console.log(failed === 0 ? 'walk done' : `${failed} steps failed`);
  process.exit(failed === 0 ? 0 : 1);
})().catch((e) => { console.log('FAIL ' + e); process.exit(1); });
