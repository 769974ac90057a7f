// Steward in chromium as an administrator would use it: the address of Steward and a folder
// for the screenshots as arguments. Prints one line per step ("ok" or "FAIL" and what was
// seen) and ends with status 1 when a step failed.
'use strict';
const { chromium } = require('playwright-core');

const [steward, shots] = process.argv.slice(2);
let failed = 0;

function check(step, ok, seen) {
  console.log(`${ok ? 'ok' : 'FAIL'} ${step}${ok ? '' : ': ' + seen}`);
  if (!ok) failed++;
}

async function login(page, user, password) {
  await page.fill('#admuser', user);
  await page.fill('#admpass', password);
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.KV_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu'],
  });
  const page = await browser.newPage({ viewport: { width: 900, height: 640 } });
  const shot = async (name) => page.screenshot({ path: `${shots}/${name}.png`, fullPage: true });

  await page.goto(steward);
  check('index', (await page.textContent('h1')).includes('web administration'), await page.content());
  await shot('01-index');

  // A bare Top before login: the login page; a wrong password: Server's message as text.
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Log in as administrator")')]);
  check('bare Top before login shows the login', (await page.textContent('h1')) === 'Administrator login',
        page.url());
  await shot('02-login');
  await login(page, 'SYS', 'WRONG');
  const error = await page.textContent('p.error');
  check('a wrong password shows the server message in words', error !== null && error.includes('Wrong password') &&
        !error.includes('module') && !error.includes('code -') && !error.includes('<'), error);
  await shot('03-wrong-password');

  // A bare Top before login leads to Logged after it.
  await page.goto(`${steward}?Top`);
  await login(page, 'SYS', 'DEMO-ADMIN');
  const pool = await page.textContent('#pool');
  check('after login the Logged page names the pool', pool !== null && pool.length > 0, pool);
  check('Top is not taken up as a menu', (await page.$('iframe')) === null, page.url());
  await shot('04-logged');

  // A bare StartLender before login leads to the login and, after it, to LenderMenu.
  await page.goto(`${steward}?StartLender`);
  check('bare StartLender before login shows the login', (await page.textContent('h1')) === 'Administrator login',
        page.url());
  await login(page, 'SYS', 'DEMO-ADMIN');
  const frame = page.frame({ name: 'menu' });
  await frame.waitForSelector('#menutitle');
  check('after login the menu LenderMenu', (await frame.textContent('#menutitle')) === 'Circulation',
        await frame.content());
  await shot('05-lender-menu');

  // The pool and sub-library selections preselect the current ones.
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Pool")')]);
  const poolOption = await page.$eval('#pool', (s) => s.options[s.selectedIndex].text);
  check('the current pool is selected', poolOption === pool, poolOption);
  await shot('06-select-pool');
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
  check('a pool chosen shows the current menu', (await page.$('#menutitle')) !== null, page.url());
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Start page")')]);
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Sub-library")')]);
  const sublib = await page.$eval('#sublib', (s) => s.value);
  check('the current sub-library is selected', sublib === 'ZB', sublib);
  await shot('07-select-sublib');

  // A language change shows on the next page.
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Start page")')]);
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Deutsch")')]);
  check('the same page is still English', (await page.textContent('h1')).startsWith('Administration'),
        await page.textContent('h1'));
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Start page")')]);
  check('the next page is German', (await page.textContent('h1')).startsWith('Verwaltung'),
        await page.textContent('h1'));
  await shot('08-german');

  // Batch commands: a search sent from its form, a typed command, the job log, the print files.
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("English")')]);
  const base = () => page.url().replace(/\?.*$/, '');
  // 45 titles of one word loaded first (the test wrote them into the data folder), so that
  // the set of a search has more than one page.
  await page.goto(`${base()}?CMD=BATCH`);
  await page.fill('#textcmd', 'IMPORT POOL=L FILE=BIB DATA=walk_titles.txt MODE=L DOUBLE=I');
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
  check('the titles imported', (await page.textContent('body')).includes('The command has been run.'),
        await page.content());
  await page.goto(`${base()}?CMD=SEARCH`);
  await page.fill('#query', 'WTI=walkabout');
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
  const hits = await page.$$('table a');
  check('a search lists its records with links', hits.length > 0, await page.content());
  await shot('10-search');

  // The set of the search, in the requests after it: paged forward and back, a record shown
  // in two formats.
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("List the set")')]);
  const position = async () => page.textContent('#position');
  check('the set listed from 1', (await position()).startsWith('1 / 4'), await page.content());
  await shot('18-set-list');
  await Promise.all([page.waitForNavigation(), page.click('input[name=NEXT]')]);
  check('NEXT shows the second page', (await position()).startsWith('41 / '), await page.content());
  check('the second page links its records', (await page.$$('table a')).length > 0, await page.content());
  await shot('19-set-next');
  await Promise.all([page.waitForNavigation(), page.click('input[name=PREV]')]);
  check('PREV shows the first page again', (await position()).startsWith('1 / '), await page.content());
  const recordLink = await page.getAttribute('a[href*="CMD=DISPLAY"] >> nth=0', 'href');
  await page.goto(recordLink);
  check('a record of the set shown', (await page.textContent('h1')).startsWith('Record'), await page.content());
  await page.selectOption('#format', 'FULL');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Show]')]);
  const full = await page.textContent('table');
  check('the record in the format FULL', /walkabout/i.test(full), await page.content());
  await shot('20-display-full');
  await page.selectOption('#format', 'ISBD');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Show]')]);
  const isbd = await page.textContent('table');
  check('the record in the format ISBD', /walkabout/i.test(isbd) && isbd !== full, await page.content());
  await shot('21-display-isbd');

  // The record editor: title 2's subfield a changed and a subfield c added, stored.
  await page.goto(`${base()}?CMD=XGETREC&IDN=2`);
  check('the editor shows the record', (await page.$('input[name=MAIN][value="245"]')) !== null,
        await page.content());
  await shot('22-editor');
  await page.evaluate(() => {
    const row = document.querySelector('input[name=MAIN][value="245"]').closest('tr');
    row.querySelector('input[name^=SUB_][name$=a]').value = 'Edited in the browser';
    row.querySelector('input[name=NEWSUB]').value = 'c';
    row.querySelector('input[name=NEWVAL]').value = 'Walk Editor';
  });
  await Promise.all([page.waitForNavigation(), page.click('input[value=Store]')]);
  check('the stored record comes back', (await page.$('input[value="Edited in the browser"]')) !== null &&
        (await page.$('input[value="Walk Editor"]')) !== null, await page.content());
  await shot('23-editor-stored');

  // A save, then the restore: it asks its question (the save's date) and replaces nothing yet.
  await page.goto(`${base()}?CMD=BATCH`);
  await page.fill('#textcmd', 'SAVE PATH="walk"');
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
  check('the pool saved', (await page.textContent('body')).includes('The command has been run.'),
        await page.content());
  await page.goto(`${base()}?CMD=FLUSH&NAME=LoadPool`);
  await page.fill('#path', 'walk');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Ask]')]);
  check('the restore asks its question first', (await page.textContent('p.question')).includes('Please confirm: ') &&
        (await page.$('input[value="Restore now"]')) !== null, await page.content());
  await shot('24-restore-question');
  await page.goto(`${base()}?CMD=BATCH`);
  await page.fill('#textcmd', 'GET_INFO WHAT=SUB-LIBRARY');
  await Promise.all([page.waitForNavigation(), page.click('input[type=submit]')]);
  check('a typed command shows its output', (await page.textContent('table')).includes('ZB'),
        await page.content());
  await shot('11-typed-command');
  await page.goto(`${page.url().replace(/\?.*$/, '')}?CMD=VIEWLOG`);
  check('the job log', (await page.textContent('h1')) === 'Job log', await page.content());
  const jobLinks = await page.$$('#joblog a');
  check('the job log links its jobs', jobLinks.length > 0, await page.content());
  await shot('12-job-log');
  await Promise.all([page.waitForNavigation(), jobLinks[0].click()]);
  check('a job protocol', (await page.textContent('h1')).startsWith('Protocol of job'), await page.content());
  await shot('13-job-protocol');
  await page.goto(`${page.url().replace(/\?.*$/, '')}?CMD=PRINT_DIR`);
  check('the print files', (await page.textContent('h1')).startsWith('Print files'), await page.content());
  await shot('14-print-files');
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("letter.0001")')]);
  check('a print file shown', (await page.textContent('#letter')) === 'A letter', await page.content());
  await shot('15-print-file');

  // A print file fetched, changed and stored back.
  await page.goto(`${page.url().replace(/\?.*$/, '')}?CMD=FILE_GET`);
  await page.fill('#path', '../run/print/note.txt');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Fetch]')]);
  check('a file fetched', (await page.inputValue('#text')).includes('first line'), await page.content());
  await page.fill('#text', 'first line\nadded in the browser\n');
  await shot('16-file-fetched');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Store]')]);
  check('a file stored back', (await page.textContent('body')).includes('The file has been transferred.'),
        await page.content());
  await shot('17-file-stored');

  // The opening calendar: Saturday closed, closed days added (of every year and dated), the
  // 31st of April refused, a day deleted by its button, the day's first state restored.
  await page.goto(`${base()}?CMD=OPENING`);
  check('the calendar', (await page.textContent('h1')).startsWith('Opening calendar'), await page.content());
  await shot('25-calendar');
  await page.uncheck('#sat');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the weekdays"]')]);
  check('Saturday saved as closed', !(await page.isChecked('#sat')) && (await page.isChecked('#mon')),
        await page.content());
  await page.fill('#fday', '24');
  await page.fill('#fmonth', '12');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Add the closed day"]')]);
  check('a closed day of every year shown', (await page.textContent('#yearly')).includes('12'),
        await page.content());
  await page.fill('#fday', '15');
  await page.fill('#fmonth', '3');
  await page.fill('#year', '2031');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Add the closed day"]')]);
  const dated = await page.textContent('#dated');
  check('a dated closed day shown', dated.includes('2031'), await page.content());
  await shot('26-calendar-changed');
  await page.fill('#fday', '31');
  await page.fill('#fmonth', '4');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Add the closed day"]')]);
  check('the 31st of April refused', ((await page.textContent('body')) || '').includes('A required name or setting is missing.'),
        await page.content());
  await shot('26a-calendar-refused');
  await page.goto(`${base()}?CMD=OPENING`);
  const datedDays = (await page.$$('#dated form')).length;
  const day2031 = page.locator('#dated form').filter({ hasText: '2031' });
  check('the dated day has its delete button', (await day2031.count()) === 1, await page.content());
  await Promise.all([page.waitForNavigation(), day2031.locator('input[value=Delete]').click()]);
  check('a closed day deleted by its button', !(await page.textContent('#dated')).includes('2031') &&
        (await page.$$('#dated form')).length === datedDays - 1, await page.content());
  await Promise.all([page.waitForNavigation(),
                     page.click('input[value="Restore the state of the day\'s first change"]')]);
  check('the day\'s first state restored', (await page.isChecked('#sat')), await page.content());
  await shot('26b-calendar-restored');

  // The sub-library names: one saved and listed, then deleted.
  await page.goto(`${base()}?CMD=SUBLIBS`);
  check('the sub-library names', (await page.textContent('h1')) === 'Sub-library names', await page.content());
  await page.fill('#short', 'ZW');
  await page.fill('#name_eng', 'Walk branch');
  await page.fill('#name_ger', 'Zweigstelle');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the name"]')]);
  check('a sub-library name saved', (await page.textContent('#sublibs')).includes('Walk branch'),
        await page.content());
  await shot('27-sublibs');
  await Promise.all([page.waitForNavigation(),
                     page.click('tr:has(td:text-is("ZW")) input[value=Delete]')]);
  check('a sub-library name deleted', !(await page.textContent('#sublibs')).includes('Walk branch'),
        await page.content());

  // The addresses: the external one typed on three lines and saved.
  await page.goto(`${base()}?CMD=ADDRESS`);
  check('the addresses', (await page.textContent('h1')).startsWith('Addresses of'), await page.content());
  await page.fill('#ext', 'Town library\nMain street 1\n12345 Town');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the addresses"]')]);
  check('an address saved', (await page.inputValue('#ext')).trim() === 'Town library\nMain street 1\n12345 Town',
        await page.content());
  await shot('28-address');

  // The circulation tables: a row saved with the status select boxes and listed, a row of the
  // demo deleted by its button, the day's first state restored.
  const rowOf = (cells) => page.locator('#rows tr', { has: page.locator(`td:text-is("${cells[0]}")`) })
    .filter({ has: page.locator(`td:nth-child(2):text-is("${cells[1]}")`) });
  const restore = async () => Promise.all([page.waitForNavigation(),
    page.click('input[value="Restore the state of the day\'s first change"]')]);
  await page.goto(`${base()}?CMD=PERIODS`);
  check('PERIODS listed', (await page.locator('#rows').count()) === 1, await page.content());
  check('the borrower statuses offered', (await page.$$eval('#bb option', (o) => o.map((x) => x.value)))
    .join(' ') === '01 02 09', await page.innerHTML('#bb'));
  await page.selectOption('#ii', '03');
  await page.selectOption('#bb', '02');
  await page.fill('#loan', '+10');
  await page.fill('#renewmax', '1');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the row"]')]);
  check('a period row saved and listed', (await rowOf(['03', '02']).count()) === 1 &&
        (await rowOf(['03', '02']).textContent()).includes('+10'), await page.innerHTML('#rows'));
  await shot('29-periods');
  await Promise.all([page.waitForNavigation(),
                     page.locator('#rows tr:has(td:text-is("+28"))').locator('input[value=Delete]').click()]);
  check('a period row deleted', (await page.locator('#rows tr:has(td:text-is("+28"))').count()) === 0,
        await page.innerHTML('#rows'));
  await restore();
  check('the periods restored', (await page.locator('#rows tr:has(td:text-is("+28"))').count()) === 1 &&
        (await rowOf(['03', '02']).count()) === 0, await page.innerHTML('#rows'));

  await page.goto(`${base()}?CMD=IPERMS`);
  await page.selectOption('#ii', '04');
  await page.fill('#age', '12');
  await page.check('#loan');
  await page.check('#renew');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the row"]')]);
  const perm = page.locator('#rows tr:has(td:text-is("04"))');
  const boxes = async () => perm.locator('input[type=checkbox]').evaluateAll((b) => b.map((x) => x.checked));
  check('an item permission saved: LOAN and RENEW, the others not', (await perm.count()) === 1 &&
        JSON.stringify(await boxes()) === JSON.stringify([true, false, false, true, false, false]) &&
        (await perm.textContent()).includes('12'), await page.innerHTML('#rows'));
  await shot('30-item-permissions');
  await Promise.all([page.waitForNavigation(),
                     page.locator('#rows tr:has(td:text-is("03"))').locator('input[value=Delete]').click()]);
  check('an item permission deleted', (await page.locator('#rows tr:has(td:text-is("03"))').count()) === 0,
        await page.innerHTML('#rows'));
  await restore();
  check('the item permissions restored', (await page.locator('#rows tr:has(td:text-is("03"))').count()) === 1 &&
        (await perm.count()) === 0, await page.innerHTML('#rows'));

  await page.goto(`${base()}?CMD=REMINDS`);
  await page.selectOption('#ii', '01');
  await page.selectOption('#bb', '09');
  await page.fill('#level', '1');
  await page.fill('#period', '10 days');
  await page.fill('#fine', '1,5');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the row"]')]);
  const remind = rowOf(['01', '09']);
  check('a reminder saved: 10 days, a fine of 1.50, no letter', (await remind.count()) === 1 &&
        (await remind.locator('td:nth-child(4)').textContent()) === '10' &&
        (await remind.locator('td:nth-child(5)').textContent()) === '1.50' &&
        !(await remind.locator('input[type=checkbox]').isChecked()), await page.content());
  await shot('31-reminders');
  await Promise.all([page.waitForNavigation(),
                     page.locator('#rows tr:has(td:text-is("5.00"))').locator('input[value=Delete]').click()]);
  check('a reminder deleted', (await page.locator('#rows tr:has(td:text-is("5.00"))').count()) === 0,
        await page.innerHTML('#rows'));
  await restore();
  check('the reminders restored', (await page.locator('#rows tr:has(td:text-is("5.00"))').count()) === 1 &&
        (await remind.count()) === 0, await page.innerHTML('#rows'));

  // The server configuration: the live file's settings shown, MaxPrintList changed and sent,
  // a check box left unchecked under NEEDS kept as N (the test reads the live file after).
  await page.goto(`${base()}?CMD=SYSCONF`);
  check('the configuration page', (await page.textContent('h1')) === 'Server configuration', await page.content());
  check('the live settings shown', (await page.inputValue('#port')) !== '' &&
        (await page.inputValue('#host')) === '127.0.0.1', await page.content());
  await page.fill('#maxprintlist', '321');
  await page.uncheck('#holdavail');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Keep the changes"]')]);
  check('the change kept in the working copy', (await page.inputValue('#maxprintlist')) === '321', await page.content());
  await shot('32-sysconf');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Send to the server\'s configuration"]')]);
  check('the configuration sent', (await page.inputValue('#maxprintlist')) === '321' &&
        !(await page.isChecked('#holdavail')), await page.content());

  // The downtime: a weekday alone stops at 00:00, a time with seconds keeps hours and
  // minutes, no downtime clears both, a time sent goes into the live file.
  await page.goto(`${base()}?CMD=DOWNTIME`);
  await page.fill('#weekday', 'Sun');
  await page.fill('#time', '');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Keep the downtime"]')]);
  check('a weekday alone stops at 00:00', (await page.textContent('#shuttime')) === '00:00', await page.content());
  await page.fill('#time', '23:45:30');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Keep the downtime"]')]);
  check('a time with seconds kept as HH:MI', (await page.textContent('#shuttime')) === '23:45', await page.content());
  await Promise.all([page.waitForNavigation(), page.click('input[value="No downtime"]')]);
  check('no downtime clears both', (await page.textContent('#shuttime')) === '' &&
        (await page.textContent('#shutdays')) === '', await page.content());
  await page.fill('#time', '22:30');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Keep the downtime"]')]);
  await shot('33-downtime');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Send to the server\'s configuration"]')]);
  check('the downtime sent', (await page.textContent('#shuttime')) === '22:30', await page.content());

  // The code tables: table 1 listed, two entries saved (a name with a blank named as not
  // saved), one without INFO stored with its name, one deleted, the day's first state restored.
  await page.goto(`${base()}?CMD=TABLES`);
  await page.fill('#tabnumber', '1');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Show the table by number"]')]);
  check('a code table listed', (await page.locator('#entries tr:has(td:text-is("Short loan"))').count()) === 1,
        await page.content());
  await page.fill('#name1', '07');
  await page.fill('#text1', 'Interlibrary loan');
  await page.fill('#name2', 'no good');
  await page.fill('#text2', '<script>alert(1)</script>');
  let dialogs = 0;
  page.on('dialog', async (d) => { dialogs++; await d.dismiss(); });
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the entries"]')]);
  const seven = page.locator('#entries tr:has(td:text-is("07"))');
  check('an entry without INFO stored with its name', (await seven.count()) === 1 &&
        (await seven.locator('td:nth-child(3)').textContent()) === '07', await page.content());
  check('a name with a blank named as not saved', (await page.textContent('#refused')).includes('"no good"'),
        await page.content());
  await shot('34-tables');
  await page.fill('#name1', '09');
  await page.fill('#text1', '<script>alert(2)</script>');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save the entries"]')]);
  check('a stored script shown as text, no dialog', (await page.locator('#entries td:text-is("<script>alert(2)</script>")').count()) === 1 &&
        dialogs === 0, await page.content());
  await Promise.all([page.waitForNavigation(),
                     page.locator('#entries tr:has(td:text-is("Short loan"))').locator('input[value=Delete]').click()]);
  check('an entry deleted', (await page.locator('#entries tr:has(td:text-is("Short loan"))').count()) === 0,
        await page.content());
  await restore();
  check('the table restored', (await page.locator('#entries tr:has(td:text-is("Short loan"))').count()) === 1 &&
        (await seven.count()) === 0, await page.content());

  // The users: DESK shown with its boxes; a user added, changed to ADM and CAT, deleted.
  await page.goto(`${base()}?CMD=MAINT_USER`);
  await page.selectOption('#users', 'DESK');
  await page.fill('#pool', 'L');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Show]')]);
  check('a demo user shown with its boxes', (await page.isChecked('#perm_cir')) && !(await page.isChecked('#perm_adm')),
        await page.content());
  await shot('35-user');
  await page.fill('#newname', 'WALKER');
  await page.selectOption('#users', '');
  for (const box of await page.$$('input[type=checkbox]:checked')) await box.uncheck();
  await page.check('#perm_sea');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Add]')]);
  check('a user added', (await page.inputValue('#newname')) === 'WALKER' && (await page.isChecked('#perm_sea')),
        await page.content());
  await page.uncheck('#perm_sea');
  await page.check('#perm_adm');
  await page.check('#perm_cat');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Change]')]);
  check('ADM and CAT read back checked', (await page.isChecked('#perm_adm')) && (await page.isChecked('#perm_cat')) &&
        !(await page.isChecked('#perm_sea')), await page.content());
  // The form keeps its pool: the pool profile alone goes by its own button, Delete removes the
  // user, and the page says what went.
  await Promise.all([page.waitForNavigation(), page.click('input[value="Delete the pool profile only"]')]);
  check('the pool profile deleted, the user kept', (await page.locator('#users option[value=WALKER]').count()) === 1 &&
        (await page.content()).includes('The profile of user WALKER in pool L has been deleted'), await page.content());
  await page.fill('#newname', 'WALKER');
  await page.fill('#pool', 'L');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Delete the user"]')]);
  check('the user deleted', (await page.locator('#users option[value=WALKER]').count()) === 0 &&
        (await page.content()).includes('The user WALKER has been deleted.'), await page.content());

  // The profiles: patron 3's listed by barcode, one shown, changed, saved as new, deleted.
  await page.goto(`${base()}?CMD=SDI_SEARCH`);
  await page.fill('#barcode', '20001000000003');
  await Promise.all([page.waitForNavigation(), page.click('input[value="List the profiles"]')]);
  check('a patron\'s profiles by barcode', (await page.locator('#profiles .profile:has-text("Maps and atlases")').count()) === 1,
        await page.content());
  await shot('36-profiles');
  await Promise.all([page.waitForNavigation(),
                     page.locator('#profiles .profile:has-text("Maps and atlases") a:text-is("Show and change")').click()]);
  check('a profile shown', (await page.inputValue('#f100')) === 'Maps and atlases' &&
        (await page.inputValue('#bor')) === '20001000000003', await page.content());
  await shot('37-profile');
  await page.fill('#f100', 'Maps and globes');
  await Promise.all([page.waitForNavigation(), page.click('input[value=Save]')]);
  check('a profile changed', (await page.locator('#profiles .profile:has-text("Maps and globes")').count()) === 1,
        await page.content());
  await Promise.all([page.waitForNavigation(),
                     page.locator('#profiles .profile:has-text("Maps and globes") a:text-is("Show and change")').click()]);
  await page.fill('#f100', 'Atlases again');
  await Promise.all([page.waitForNavigation(), page.click('input[value="Save as new"]')]);
  check('a profile saved as new', (await page.locator('#profiles .profile:has-text("Atlases again")').count()) === 1 &&
        (await page.locator('#profiles .profile:has-text("Maps and globes")').count()) === 1, await page.content());
  await Promise.all([page.waitForNavigation(),
                     page.locator('#profiles .profile:has-text("Atlases again") input[value=Delete]').click()]);
  check('a profile deleted, the list of no patron', (await page.locator('#profiles .profile:has-text("Atlases again")').count()) === 0 &&
        (await page.textContent('#sdibarcode')) === '', await page.content());
  await shot('38-profiles-after-delete');

  // The logout leads to Index.
  await Promise.all([page.waitForNavigation(), page.click('a:text-is("Log out")')]);
  check('logout shows Index', (await page.textContent('h1')).includes('web administration'),
        await page.content());
  await shot('09-logged-out');

  await browser.close();
  process.exit(failed === 0 ? 0 : 1);
})().catch((e) => {
  console.log(`FAIL ${e.stack || e}`);
  process.exit(1);
});
