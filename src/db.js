// The page's only way to the native side: one method per command of the
// invoice service, each handing its promise back untouched. Without the
// host's bridge the page is replaced by a notice and DB stays undefined.
(function () {
  const bridge = window.__BRIDGE__;
  const invoke = bridge && bridge.core ? bridge.core.invoke : undefined;
  if (!invoke) {
    document.addEventListener('DOMContentLoaded', () => {
      document.body.innerHTML =
        '<div style="padding:40px;font-family:sans-serif;color:#b91c1c">' +
        'This app must run inside the Brindlewick Invoice desktop window.</div>';
    });
    return;
  }
  window.DB = {
    listInvoices: () => invoke('list_invoices'),
    getInvoice: (id) => invoke('get_invoice', { id }),
    saveInvoice: (invoice) => invoke('save_invoice', { invoice }),
    deleteInvoice: (id) => invoke('delete_invoice', { id }),
    duplicateInvoice: (id) => invoke('duplicate_invoice', { id }),
    getBusiness: () => invoke('get_business'),
    saveBusiness: (business) => invoke('save_business', { business }),
    saveLogo: (logo) => invoke('save_logo', { logo }),
    removeLogo: () => invoke('remove_logo'),
    listCustomers: () => invoke('list_customers'),
    saveCustomer: (customer) => invoke('save_customer', { customer }),
    deleteCustomer: (id) => invoke('delete_customer', { id }),
    listCatalog: () => invoke('list_catalog'),
    saveCatalogItem: (item) => invoke('save_catalog_item', { item }),
    deleteCatalogItem: (id) => invoke('delete_catalog_item', { id }),
    getProducts: () => invoke('get_products'),
    exportCsv: () => invoke('export_csv'),
    openUrl: (url) => invoke('open_url', { url }),
  };
})();
